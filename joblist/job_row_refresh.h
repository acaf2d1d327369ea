// The refresh of one job list row after a job command changed the job: the
// looked-up texts (sites, user names, id-field names) that the changed
// columns feed are read again into the row record, and the job's target
// time is read again while the window shows it.  Plain statements over the
// pool; the window says which column tokens it shows.
#pragma once

#include <cstdint>
#include <functional>

class CDBPool;
struct ResultRow;

// Whether the window shows the column of a token.
using JobColumnShown = std::function<bool(int token)>;

// The reads that one changed column token needs (each only while the
// column it feeds is shown); lookupMask collects the text columns read
// (0x1 D. Site text, 0x2 D. Name, 0x4 T. Site text, 0x8 T. Name, 0x10 << i
// Field i+1 text).  1 when anything was read again.
int RequeryJobColumn(CDBPool* pool, const JobColumnShown& shown, ResultRow& row, int token, uint32_t& lookupMask);
// Every bit of the change mask, lowest first, through RequeryJobColumn.
void RequeryChangedLookups(CDBPool* pool, const JobColumnShown& shown, ResultRow& row, uint32_t changeMask,
                           uint32_t& lookupMask);
// The job's target time (DateAgeCriticalDue) read again from its table
// while token 21 is shown: 1 when shown, else 0 (nothing read).
int RefreshTargetTime(CDBPool* pool, const JobColumnShown& shown, ResultRow& row);
