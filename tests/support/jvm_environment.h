// The weblayer tests' Java virtual machine: created once per test process
// on the main thread (every test runs there), in the time zone
// "America/New_York", with a class path folder of its own that starts
// empty, so that a test can see a class missing before it installs the
// compiled classes.
#pragma once

#include <jni.h>

#include <string>

JNIEnv* TestJavaEnv();
// Copies the compiled test classes into the class path folder.
void InstallJavaClasses();
// The Java string of UTF-8 text, as a local reference.
jstring JavaString(const char* utf8);
// The UTF-16 units of a Java string.
std::u16string JavaUnits(jstring s);
