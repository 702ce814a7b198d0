// Reference-counted platform objects and the owning pointer that holds one reference.
// Single-threaded, like every caller of the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tervalo {

// Base of every platform object. A new object starts with one reference, owned by its creator.
class Unknown {
 public:
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;
  // Returns the new count.
  std::uint32_t AddRef() { return ++refs_; }
  // Drops one reference and destroys the object when none is left; returns the count left.
  std::uint32_t Release() {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  Unknown() = default;
  virtual ~Unknown() = default;

 private:
  std::uint32_t refs_ = 1;
};

// Owns one reference to a T (or nothing). Copying adds a reference.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Shares p: adds a reference (p may be null).
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  // Takes over the reference the caller holds (a freshly created object).
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { Release(); }

  // Drops the reference held here and becomes empty; returns the count the object has left
  // (0 when it was destroyed or when nothing was held).
  std::uint32_t Release() {
    T* p = std::exchange(p_, nullptr);
    return p ? p->Release() : 0;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace tervalo
