#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace aerovant::concurrency {

// A callable without arguments or result, as std::function<void()>, but with room
// for a pooled delivery (a shared callback and a message copy) inside the object,
// so queuing a message allocates nothing and a task plus its cell's sequence fill
// one cache line. Larger callables, or ones that may throw when moved, go to the heap.
class Task {
 public:
  static constexpr std::size_t kInlineSize = 48;
  static constexpr std::size_t kInlineAlign = alignof(void*);

  Task() noexcept = default;
  Task(std::nullptr_t) noexcept {}  // NOLINT: converts like std::function

  template <typename F, typename Callable = std::decay_t<F>,
            typename = std::enable_if_t<!std::is_same_v<Callable, Task> && std::is_invocable_r_v<void, Callable&>>>
  Task(F&& callable) {  // NOLINT: converts like std::function
    static_assert(std::is_copy_constructible_v<Callable>, "a task is copyable, so its callable must be");
    if constexpr (storedInline<Callable>()) {
      ::new (static_cast<void*>(storage_)) Callable(std::forward<F>(callable));
      ops_ = &kInlineOps<Callable>;
    } else {
      ::new (static_cast<void*>(storage_)) Callable*(new Callable(std::forward<F>(callable)));
      ops_ = &kHeapOps<Callable>;
    }
  }

  Task(const Task& other) {
    if (other.ops_ != nullptr) {
      other.ops_->copy(other.storage_, storage_);
      ops_ = other.ops_;
    }
  }

  Task(Task&& other) noexcept {
    if (other.ops_ != nullptr) {
      other.ops_->relocate(other.storage_, storage_);
      ops_ = std::exchange(other.ops_, nullptr);
    }
  }

  Task& operator=(const Task& other) {
    if (this != &other) {
      Task copy(other);
      *this = std::move(copy);
    }
    return *this;
  }

  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.ops_ != nullptr) {
        other.ops_->relocate(other.storage_, storage_);
        ops_ = std::exchange(other.ops_, nullptr);
      }
    }
    return *this;
  }

  Task& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  ~Task() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }

  // An empty task raises std::bad_function_call, as an empty std::function does.
  void operator()() {
    if (ops_ == nullptr) {
      throw std::bad_function_call();
    }
    ops_->invoke(storage_);
  }

 private:
  struct Ops {
    void (*invoke)(void* storage);
    void (*copy)(const void* from, void* to);
    void (*relocate)(void* from, void* to) noexcept;  // move-constructs into `to`, destroys `from`
    void (*destroy)(void* storage) noexcept;
  };

  template <typename C>
  static constexpr bool storedInline() {
    return sizeof(C) <= kInlineSize && alignof(C) <= kInlineAlign &&
           std::is_nothrow_move_constructible_v<C>;
  }

  template <typename C>
  static constexpr Ops kInlineOps{
      [](void* s) { (*std::launder(static_cast<C*>(s)))(); },
      [](const void* from, void* to) { ::new (to) C(*std::launder(static_cast<const C*>(from))); },
      [](void* from, void* to) noexcept {
        C* source = std::launder(static_cast<C*>(from));
        ::new (to) C(std::move(*source));
        source->~C();
      },
      [](void* s) noexcept { std::launder(static_cast<C*>(s))->~C(); },
  };

  template <typename C>
  static constexpr Ops kHeapOps{
      [](void* s) { (**static_cast<C**>(s))(); },
      [](const void* from, void* to) { ::new (to) C*(new C(**static_cast<C* const*>(from))); },
      [](void* from, void* to) noexcept { ::new (to) C*(*static_cast<C**>(from)); },
      [](void* s) noexcept { delete *static_cast<C**>(s); },
  };

  void reset() noexcept {
    if (ops_ != nullptr) {
      std::exchange(ops_, nullptr)->destroy(storage_);
    }
  }

  alignas(kInlineAlign) unsigned char storage_[kInlineSize];
  const Ops* ops_{nullptr};
};

}  // namespace aerovant::concurrency
