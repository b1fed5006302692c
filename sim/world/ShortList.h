// A list of a vessel's ports or attachment points: nearly always a few, so
// the first ones are kept inside the vessel's record, where a scan of the
// vessel list finds them without another trip to memory; more go to the heap.
#pragma once

#include <cstddef>
#include <memory>

namespace sim {

template <typename T, size_t Inline> class ShortList {
  public:
    ShortList() = default;
    ShortList(const ShortList&) = delete;
    ShortList& operator=(const ShortList&) = delete;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](size_t i) { return data[i]; }
    const T& operator[](size_t i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    void push_back(const T& value) {
        if (count == capacity) {
            std::unique_ptr<T[]> larger(new T[capacity * 2]);
            for (size_t i = 0; i < count; ++i)
                larger[i] = data[i];
            spill = std::move(larger);
            data = spill.get();
            capacity *= 2;
        }
        data[count++] = value;
    }

    void clear() { count = 0; }

  private:
    T local[Inline] = {};
    std::unique_ptr<T[]> spill; // when more than Inline
    T* data = local;
    size_t count = 0;
    size_t capacity = Inline;
};

} // namespace sim
