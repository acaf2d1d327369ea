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
// column it feeds is shown); lookupMask collects the lookup bits of the
// text columns read (the column table's).  1 when anything was read again.
int RequeryJobColumn(CDBPool* pool, const JobColumnShown& shown, ResultRow& row, int token, uint32_t& lookupMask);
// Every bit of the change mask, lowest first, through RequeryJobColumn.
void RequeryChangedLookups(CDBPool* pool, const JobColumnShown& shown, ResultRow& row, uint32_t changeMask,
                           uint32_t& lookupMask);
// The job's target time (DateAgeCriticalDue) read again from its table
// while the Target Time column is shown: 1 when shown, else 0 (nothing read).
int RefreshTargetTime(CDBPool* pool, const JobColumnShown& shown, ResultRow& row);
