// A set of live addresses with a value each, found in constant time: open
// addressing with linear probing over a power-of-two table, Fibonacci
// hashing of the address, deletion by backward shift (no tombstones, so a
// long life of inserts and erases never slows the probes down). The host
// uses it for the values it hands out that must stay addresses: vessel
// interfaces (made by the modules), dock records (read by the host's own
// code) and attachment records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

template <typename Value> class PointerTable {
  public:
    Value* Find(const void* key) const {
        if (!key || entries.empty()) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask) {
            const Entry& entry = entries[i];
            if (entry.key == key) return entry.value;
            if (!entry.key) return nullptr;
        }
    }

    void Insert(const void* key, Value* value) {
        if (!key) return;
        if ((used + 1) * 4 > entries.size() * 3) Grow();
        for (size_t i = Home(key);; i = (i + 1) & mask) {
            Entry& entry = entries[i];
            if (entry.key == key) {
                entry.value = value;
                return;
            }
            if (!entry.key) {
                entry = {key, value};
                ++used;
                return;
            }
        }
    }

    void Erase(const void* key) {
        if (!key || entries.empty()) return;
        size_t hole = Home(key);
        while (entries[hole].key != key) {
            if (!entries[hole].key) return;
            hole = (hole + 1) & mask;
        }
        // Move later entries of the probe run back into the hole, so that no
        // run is broken by the gap.
        for (size_t next = (hole + 1) & mask; entries[next].key; next = (next + 1) & mask) {
            size_t home = Home(entries[next].key);
            bool stays = ((next - home) & mask) < ((next - hole) & mask);
            if (stays) continue;
            entries[hole] = entries[next];
            hole = next;
        }
        entries[hole] = {};
        --used;
    }

    size_t Size() const { return used; }

  private:
    struct Entry {
        const void* key = nullptr;
        Value* value = nullptr;
    };

    size_t Home(const void* key) const {
        uint32_t bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
        return static_cast<size_t>((bits * 2654435769u) >> shift) & mask;
    }

    void Grow() {
        std::vector<Entry> old;
        old.swap(entries);
        size_t size = old.empty() ? 64 : old.size() * 2;
        entries.assign(size, Entry{});
        mask = size - 1;
        shift = 32;
        for (size_t s = size; s > 1; s >>= 1)
            --shift;
        used = 0;
        for (const Entry& entry : old)
            if (entry.key) Insert(entry.key, entry.value);
    }

    std::vector<Entry> entries;
    size_t mask = 0;
    unsigned shift = 32;
    size_t used = 0;
};

} // namespace sim
