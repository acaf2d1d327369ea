// The access audit rows as the test server's own engine reads them from
// its database files: the way the administration tests check what the
// dialogs found.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "testserver/tsql/tsql_session.h"

// The UniqueIds of the access audit rows that `where` selects.
inline std::set<uint32_t> ServerAuditIds(const std::string& dbDir, const std::string& where)
{
    tsql::Catalog catalog(dbDir);
    tsql::Session session(catalog);
    tsql::Outcome o = session.Execute("SELECT UniqueId FROM SonvOffline.dbo.AccessAudit " + where);
    EXPECT_TRUE(o.ok) << o.message;
    std::set<uint32_t> ids;
    if (o.ok && !o.results.empty())
        for (const auto& row : o.results[0].rows) ids.insert(uint32_t(row[0].i));
    return ids;
}
