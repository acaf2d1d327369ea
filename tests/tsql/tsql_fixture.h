// A catalog in a temporary folder of its own, removed with the fixture, and
// helpers that run a batch and read single values back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "testserver/tsql/tsql_session.h"

namespace tsql_test {

// Gives each test a fresh catalog on disk and a session opened over it. A batch goes through Run,
// which records a failure but still returns the outcome, and Rows turns the last result into plain
// texts that can be compared directly. The session is built on the catalog and the catalog on the
// folder, so tear-down releases them in the reverse order.
class CatalogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards
        // it holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "tsql_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        catalog_ = std::make_unique<tsql::Catalog>(folder_);
        catalog_->SetDefaultDatabase("SonvOnline");
        session_ = std::make_unique<tsql::Session>(*catalog_);
    }
    void TearDown() override {
        session_.reset();
        catalog_.reset();
        // With an error code, a failed removal does not throw out of the tear-down.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Runs a batch that must succeed.
    tsql::Outcome Run(const std::string& batch, tsql::Session* s = nullptr) {
        // Passing a session lets a test run batches side by side with the fixture's own session.
        tsql::Outcome o = (s ? s : session_.get())->Execute(batch);
        EXPECT_TRUE(o.ok) << batch << "\n -> " << o.errorNumber << " " << o.message;
        return o;
    }
    // The rows of the batch's last result as texts: "a|b" per row; NULL as "NULL".
    std::vector<std::string> Rows(const std::string& batch, tsql::Session* s = nullptr) {
        return RowsOf(Run(batch, s));
    }
    static std::vector<std::string> RowsOf(const tsql::Outcome& o) {
        std::vector<std::string> out;
        if (o.results.empty()) return out;
        for (const auto& row : o.results.back().rows) {
            std::string line;
            // A row of 1, NULL and 'x' reads "1|NULL|x"; a text that itself says NULL looks the
            // same as a null.
            for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + Text(row[i]);
            out.push_back(line);
        }
        return out;
    }
    // The three sites that the statement tables read.
    void MakeSites() {
        Run("CREATE TABLE Site (UniqueId int IDENTITY (1,1) NOT NULL, Id char (25) NOT NULL, "
            "SiteName char (50) NULL, VisibilityFlag tinyint NOT NULL, Opened datetime NULL, Notes text NULL)");
        // The leading blanks right-align each Id to the full 25 characters of its column.
        Run("INSERT INTO Site (Id, SiteName, VisibilityFlag, Opened) VALUES('                    NORTH', 'North Clinic', 0, '01/02/2003 04:05:06')");
        Run("INSERT INTO Site (Id, SiteName, VisibilityFlag, Opened) VALUES('                    SOUTH', 'O''Neil Hall', 1, (null))");
        Run("INSERT INTO Site (Id, SiteName, VisibilityFlag, Opened) VALUES('                     WEST', 'west wing', 2, '12/31/1999')");
    }
    static std::string Text(const tsql::Value& v) {
        switch (v.kind) {
        case tsql::Value::Null: return "NULL";
        case tsql::Value::Integer: return std::to_string(v.i);
        case tsql::Value::Real: {
            char buf[64];
            // %g keeps six significant digits: 2.50 reads "2.5".
            std::snprintf(buf, sizeof buf, "%g", v.r);
            return buf;
        }
        case tsql::Value::DateTime: return "D" + std::to_string(v.days) + "/" + std::to_string(v.ticks);
        default: return v.bytes;
        }
    }

    std::string folder_;
    std::unique_ptr<tsql::Catalog> catalog_;
    std::unique_ptr<tsql::Session> session_;
};

}  // namespace tsql_test
