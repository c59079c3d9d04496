// A first-in-first-out queue in a fixed array (window/ only): nothing is allocated per entry.
#pragma once

#include <array>

template <typename T, int Capacity>
class TwFifo {
  public:
    // False, and nothing stored, when the queue is full.
    bool Push(const T& item) {
        if (count == Capacity) {
            return false;
        }
        items[(first + count) % Capacity] = item;
        ++count;
        return true;
    }

    bool Pop(T& item) {
        if (count == 0) {
            return false;
        }
        item = items[first];
        first = (first + 1) % Capacity;
        --count;
        return true;
    }

    // The entry pushed last, or null when the queue is empty.
    T* Newest() { return count == 0 ? nullptr : &items[(first + count - 1) % Capacity]; }

    bool Full() const { return count == Capacity; }
    bool Empty() const { return count == 0; }

    void Clear() {
        first = 0;
        count = 0;
    }

  private:
    std::array<T, Capacity> items{};
    int first = 0;
    int count = 0;
};
