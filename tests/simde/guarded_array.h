// Arrays whose last byte lies just before a page that cannot be read or
// written, for the tests of the vector loops: a load or a store that
// reaches one byte past the end stops the test with a fault, in every
// build (AddressSanitizer's builds see it as well, by its own means).
// Start reading at guarded_array.
#pragma once

#include <cstddef>
#include <cstdint>

// count bytes, uninitialised, ending at a guard page; count may be 0
// (data() then points at the guard page itself).
class guarded_array {
  public:
    explicit guarded_array(size_t count);
    ~guarded_array();
    guarded_array(const guarded_array&) = delete;
    guarded_array& operator=(const guarded_array&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    void* mapping_;
    size_t mapped_;
    uint8_t* data_;
    size_t size_;
};

// The same for count values of T (its alignment kept: the array ends at
// the guard page only where sizeof(T) divides the page size, always so
// for the integers here).
template <typename T>
class guarded_values {
  public:
    explicit guarded_values(size_t count) : bytes_(count * sizeof(T)) {}
    T* data() const { return reinterpret_cast<T*>(bytes_.data()); }
    T& operator[](size_t i) const { return data()[i]; }
    size_t size() const { return bytes_.size() / sizeof(T); }

  private:
    guarded_array bytes_;
};
