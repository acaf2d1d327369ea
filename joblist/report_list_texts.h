// Text ids of the report list, the report privilege dialogs and the site
// chooser, and their look-up: the process's resource chain first (a
// language pack or the program's table may hold them), then the built-in
// texts of resources/quillet_strings_reports.tsv.
#pragma once

#include "platform/cstring.h"

constexpr unsigned IDS_ALL_GROUPS_DISPLAYED = 176;
constexpr unsigned IDS_ONE_GROUP_MUST_MODIFY = 177;
constexpr unsigned IDS_DELETE_REPORT_QUESTION = 179;
constexpr unsigned IDS_CANNOT_DELETE_EVERYONE = 242;
constexpr unsigned IDS_YES = 25256;
constexpr unsigned IDS_GROUP_NAME = 25258;
constexpr unsigned IDS_COLUMN_EXECUTE = 25259;
constexpr unsigned IDS_COLUMN_MODIFY = 25260;
constexpr unsigned IDS_COLUMN_VIEW = 25261;
constexpr unsigned IDS_COLUMN_DELETE = 25262;
constexpr unsigned IDS_EVERYONE = 25263;
constexpr unsigned IDS_DELETE_GROUP_QUESTION = 61464;
constexpr unsigned IDS_REPORT_LIST_TITLE = 61465;
constexpr unsigned IDS_REPORT_MENU_NEW = 61466;
constexpr unsigned IDS_REPORT_MENU_DELETE = 61467;
constexpr unsigned IDS_REPORT_MENU_EXECUTE = 61468;
constexpr unsigned IDS_REPORT_MENU_PROPERTIES = 61469;
constexpr unsigned IDS_REPORT_MENU_VIEW_ONLY = 61470;
constexpr unsigned IDS_REPORT_MENU_QUICK_REPORT = 61471;
constexpr unsigned IDS_TOO_MANY_SITES = 61483;
constexpr unsigned IDS_CONFIRM_CAPTION = 25200;  // "Please confirm!"

// The text of an id; empty when neither the chain nor the built-in table
// holds it.
CString ReportListText(unsigned id);

// The text with its one "%s" replaced by `value` (taken as plain text,
// never as a format); a text without "%s" is returned as it stands.
CString FillTextArgument(const CString& text, const char* value);
