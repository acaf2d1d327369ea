// Text between the system and Java: the system's Windows-1252 bytes become
// Java strings through their UTF-8 form, and Java strings come back as
// Windows-1252 text (characters without a Windows-1252 form become '?').
#pragma once

#include <jni.h>

#include "platform/cstring.h"

// A new local Java string of the text (null text: empty), or null when the
// virtual machine cannot make one.
jstring NewJavaString(JNIEnv* env, const char* text);
// The text of a Java string; empty for null.
CString JavaStringText(JNIEnv* env, jstring text);
