// Texts of the program's string table for the job list's messages: a text
// by its id, and a text with its "%d" and "%s" filled in order.  The table's
// texts are the program's own, but they are filled without treating them
// as a format.
#pragma once

#include "platform/cstring.h"

#include <initializer_list>

namespace table_texts {

// The table's text with that id; empty when there is none.
CString StringOf(int id);

// `pattern` with each "%d" replaced by the next of `numbers` and each "%s"
// by the next of `texts`; a conversion left without a value, and every
// other character, stays as it stands.
CString Filled(const CString& pattern, std::initializer_list<long> numbers,
               std::initializer_list<const char*> texts = {});

}  // namespace table_texts
