// The session's texts: protocol descriptions and the address lists it
// takes apart.  String-table texts are filled by common/resource_format.h.
#pragma once

#include <vector>

#include "platform/cstring.h"

// "ncacn_ip_tcp" is "TCP/IP" and so on; any other text stands for itself.
CString DescribeProtocol(const char* protocol);
// Nonzero for "ncacn_http" and "ncacn_https".
bool IsHttpProtocol(const char* protocol);
// The items of a comma-separated list, in order, empty items left out and
// nothing trimmed.
std::vector<CString> SplitAddressList(const char* list);
