// The web application's holder through which a native method hands back
// a int; the tests' own copy, with a getter to read what was set.
package com.orvanta.util;

public class JNIInt {
    private int value;

    public void setValue(int value) { this.value = value; }

    public int getValue() { return value; }
}
