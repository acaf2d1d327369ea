// The web application's holder through which a native method hands back
// a boolean; the tests' own copy, with a getter to read what was set.
package com.orvanta.util;

public class JNIBoolean {
    private boolean value;

    public void setValue(boolean value) { this.value = value; }

    public boolean getValue() { return value; }
}
