#pragma once

#include "Value.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mem {

// The values of one record, one per field of its table. Dense (a value for every
// field) or sparse (only the non-NULL values, by ascending field index): a packet
// row that gives a few of a thousand declared fields costs what it holds, not what
// the table declares. Reading a field beyond what is stored gives NULL.
class Cells {
public:
    Cells() = default;
    explicit Cells(size_t n) : m_size(uint32_t(n)) {}  // every field NULL
    Cells(std::vector<db::Value> dense) : m_size(uint32_t(dense.size())), m_values(std::move(dense)) {}

    // From the non-NULL values of a record, by ascending field index; takes the
    // smaller of the two forms.
    static Cells fromPresent(size_t n, std::vector<uint32_t> index, std::vector<db::Value> values)
    {
        Cells c(n);
        if (index.size() * (sizeof(db::Value) + sizeof(uint32_t)) < n * sizeof(db::Value)) {
            c.m_index = std::move(index);
            c.m_values = std::move(values);
        } else {
            c.m_values.resize(n);
            for (size_t k = 0; k < index.size(); ++k) c.m_values[index[k]] = std::move(values[k]);
        }
        return c;
    }

    size_t size() const { return m_size; }
    bool dense() const { return m_index.empty() && m_values.size() == m_size; }

    const db::Value &operator[](size_t i) const
    {
        if (dense()) return i < m_values.size() ? m_values[i] : null();
        const auto it = std::lower_bound(m_index.begin(), m_index.end(), uint32_t(i));
        return it != m_index.end() && *it == i ? m_values[size_t(it - m_index.begin())] : null();
    }

    void set(size_t i, db::Value v)
    {
        if (dense()) {
            m_values[i] = std::move(v);
            return;
        }
        const auto it = std::lower_bound(m_index.begin(), m_index.end(), uint32_t(i));
        const size_t k = size_t(it - m_index.begin());
        if (it != m_index.end() && *it == i) {
            if (v.isNull()) {
                m_index.erase(it);
                m_values.erase(m_values.begin() + qsizetype(k));
            } else {
                m_values[k] = std::move(v);
            }
            return;
        }
        if (v.isNull()) return;
        m_index.insert(it, uint32_t(i));
        m_values.insert(m_values.begin() + qsizetype(k), std::move(v));
        if (m_values.size() * 2 > m_size) densify();  // edited rows fill up: go dense
    }

    void resize(size_t n)
    {
        if (dense()) {
            m_values.resize(n);
        } else {
            const auto it = std::lower_bound(m_index.begin(), m_index.end(), uint32_t(n));
            const size_t k = size_t(it - m_index.begin());
            m_index.resize(k);
            m_values.resize(k);
        }
        m_size = uint32_t(n);
    }

    // Calls fn(field, value) for each non-NULL value, by ascending field.
    template <typename F>
    void forEachValue(F &&fn) const
    {
        if (dense()) {
            for (size_t i = 0; i < m_values.size(); ++i)
                if (!m_values[i].isNull()) fn(i, m_values[i]);
        } else {
            for (size_t k = 0; k < m_index.size(); ++k) fn(size_t(m_index[k]), m_values[k]);
        }
    }

    std::vector<db::Value> toVector() const
    {
        std::vector<db::Value> out(m_size);
        for (size_t i = 0; i < m_size; ++i) out[i] = (*this)[i];
        return out;
    }

private:
    static const db::Value &null()
    {
        static const db::Value n;
        return n;
    }
    void densify()
    {
        std::vector<db::Value> d(m_size);
        for (size_t k = 0; k < m_index.size(); ++k) d[m_index[k]] = std::move(m_values[k]);
        m_values = std::move(d);
        m_index.clear();
        m_index.shrink_to_fit();
    }

    uint32_t m_size = 0;
    std::vector<db::Value> m_values;  // dense: one per field; sparse: the present ones
    std::vector<uint32_t> m_index;    // sparse: field index of each stored value
};

}  // namespace mem
