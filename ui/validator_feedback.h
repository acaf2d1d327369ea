// How the validators tell the user about a refusal: a message box with the
// caption "Error" (25198) and the error icon, then the whole text of the
// edit control selected and the control focused.  Message texts come from
// the string table by id; their %s/%d/%c places are filled with texts that
// the validator has already formatted, so that a text of the table never
// acts as a printf format.
#pragma once

#include "platform/cstring.h"
#include "ui/edit_control.h"

#include <initializer_list>

// The table text of `id` with its conversions filled in order by `args`.
CString ValidatorMessage(int id, std::initializer_list<CString> args = {});
// Fills %s, %d, %c (and %u, %ld...) of `pattern` in order; "%%" is a percent sign.
CString FillPlaces(const CString& pattern, std::initializer_list<CString> args);
// Shows the box.
void ShowValidatorBox(const CString& text);
// Selects the whole text and gives the control the focus (null: nothing).
void FocusEdit(IEditControl* edit);
// The box, then the focus; 0, the validators' "refused".
int RefuseWith(IEditControl* edit, const CString& text);
int RefuseWithId(IEditControl* edit, int id, std::initializer_list<CString> args = {});
CString IntText(long long value);
