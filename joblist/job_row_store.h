// JobRowStore: the rows of a job list window as compact records.  Each row
// is the fetched ResultRow (the job record and its looked-up users, sites
// and id-field names) with its runs of zero bytes left out, so that a row
// of a few hundred meaningful bytes costs about that much whatever the
// record's 8 KB size.  The window keeps no cell texts: it makes the text of
// a cell from the record when the list paints, sorts or exports it.
#pragma once

#include "joblist/job_list_manager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class JobRowStore {
public:
    // Forgets every row (and gives their memory back).
    void Clear();
    // Stores a copy of `row`; the index of the new record.
    int Add(const ResultRow& row);
    // The record of `index` unpacked into `row`; false for no such index.
    bool Get(int index, ResultRow& row) const;
    // Replaces the record of `index`; false for no such index.
    bool Set(int index, const ResultRow& row);
    int Count() const { return static_cast<int>(m_slots.size()); }
    // The bytes the records take (their packed forms and index).
    size_t Bytes() const;

    // The packed form of a record, and back (false for bytes that are no
    // packed record).
    static void Pack(const ResultRow& row, std::vector<uint8_t>& out);
    static bool Unpack(const uint8_t* bytes, size_t size, ResultRow& row);

private:
    void Compact();
    struct Slot {
        uint32_t offset;
        uint32_t length;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<Slot> m_slots;
    std::vector<uint8_t> m_work;
    size_t m_unused = 0;  // bytes of replaced records still in m_bytes
};
