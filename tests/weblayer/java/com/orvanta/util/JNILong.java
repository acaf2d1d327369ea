// The web application's holder through which a native method hands back
// a long; the tests' own copy, with a getter to read what was set.
package com.orvanta.util;

public class JNILong {
    private long value;

    public void setValue(long value) { this.value = value; }

    public long getValue() { return value; }
}
