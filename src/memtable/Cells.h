#pragma once

#include "Value.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace mem {

// The values of one record, one per field of its table, in one compact block.
// Only the non-NULL values are stored, by ascending field: a kind byte and an
// 8-byte word each (numbers, dates and texts of up to 8 UTF-8 bytes in place),
// longer texts as UTF-8 and the other variable values in a tail. A packet row that
// gives a few of a thousand declared fields costs what it holds, and a typical row
// costs little more than its bytes in the file. Reading a value makes its db::Value
// on the spot; reading a field beyond what is stored gives NULL.
class Cells {
public:
    Cells() = default;
    explicit Cells(size_t n) : m_size(uint32_t(n)) {}  // every field NULL
    Cells(const std::vector<db::Value> &values);       // one per field
    Cells(const Cells &o);
    Cells(Cells &&o) noexcept : m_block(o.m_block), m_size(o.m_size) { o.m_block = nullptr; }
    Cells &operator=(const Cells &o);
    Cells &operator=(Cells &&o) noexcept;
    ~Cells();

    // From the non-NULL values of a record, by ascending field index.
    static Cells fromPresent(size_t n, const std::vector<uint32_t> &index, const std::vector<db::Value> &values);

    size_t size() const { return m_size; }
    // Every field has a stored (non-NULL) value.
    bool dense() const { return stored() == m_size; }

    db::Value operator[](size_t i) const;
    bool isNull(size_t i) const { return find(i) < 0; }
    void set(size_t i, const db::Value &v);
    void resize(size_t n);

    // Calls fn(field, value) for each non-NULL value, by ascending field.
    template <typename F>
    void forEachValue(F &&fn) const
    {
        const size_t k = stored();
        for (size_t j = 0; j < k; ++j) fn(size_t(fieldAt(j)), valueAt(j));
    }
    std::vector<db::Value> toVector() const;

    // The stored values by position (0 .. stored()-1), for the packet layer.
    size_t stored() const;
    uint32_t fieldAt(size_t j) const;
    db::Value valueAt(size_t j) const;
    // The UTF-8 bytes of a text value stored as UTF-8; false for any other value.
    bool utf8At(size_t j, QByteArrayView &out) const;

    // Builds the cells of a row value by value: in any order of fields, a later value
    // of a field replacing an earlier one (a NULL removes it). Reusable.
    class Builder {
    public:
        void clear();
        void add(uint32_t field, const db::Value &v);
        // A text given as valid UTF-8 bytes.
        void addUtf8(uint32_t field, QByteArrayView utf8);
        // A text given in Windows-1252.
        void addWin1252(uint32_t field, QByteArrayView bytes);
        // Stored value j of c, as it is.
        void copy(const Cells &c, size_t j);
        Cells build(size_t n);

    private:
        struct Entry {
            uint32_t field;
            uint8_t code;
            uint64_t word;
        };
        void put(uint32_t field, uint8_t code, uint64_t word) { m_entries.push_back({field, code, word}); }
        void putTail(uint32_t field, uint8_t code, const char *data, size_t n);
        std::vector<Entry> m_entries;
        std::vector<Entry> m_sorted;
        QByteArray m_tail;
    };

private:
    // Position of field i among the stored values, or -1.
    long find(size_t i) const;

    // One allocation: a header (count, tail size, index width), the field indices
    // (2 or 4 bytes each), the kind codes, the words, the tail.
    uint8_t *m_block = nullptr;
    uint32_t m_size = 0;
};

}  // namespace mem
