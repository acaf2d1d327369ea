// The session's texts: protocol descriptions, string-table texts with
// their placeholders filled, and the address lists it takes apart.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/cstring.h"

// "ncacn_ip_tcp" is "TCP/IP" and so on; any other text stands for itself.
CString DescribeProtocol(const char* protocol);
// Nonzero for "ncacn_http" and "ncacn_https".
bool IsHttpProtocol(const char* protocol);
// Fills "%d" and "%s" in order with the arguments, "%%" is a percent sign;
// the text is never handed to printf.
CString FillPlaceholders(const CString& pattern, std::initializer_list<CString> args);
// The text of a string id with its placeholders filled.
CString FillStringId(int id, std::initializer_list<CString> args);
CString NumberString(long value);
// The items of a comma-separated list, in order, empty items left out and
// nothing trimmed.
std::vector<CString> SplitAddressList(const char* list);
