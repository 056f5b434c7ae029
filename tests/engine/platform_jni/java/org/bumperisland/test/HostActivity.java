package org.bumperisland.test;

import java.util.ArrayList;
import java.util.List;

// A host activity that writes down every call the game makes on it.
public class HostActivity extends BaseActivity {
    private final List<String> calls = new ArrayList<>();

    public void moregame() { calls.add("moregame()"); }
    public void yinsi() { calls.add("yinsi()"); }
    public void yuansheng() { calls.add("yuansheng()"); }
    public void shake(int milliseconds) { calls.add("shake(" + milliseconds + ")"); }

    public void every(boolean b, int i, long l, float f, double d, String s) {
        calls.add("every(" + b + "," + i + "," + l + "," + f + "," + d + "," + s + "," + s.length() + ")");
    }
    public void boxed(Integer i, Boolean b) { calls.add("boxed(" + i + "," + b + ")"); }
    public void fail() { throw new IllegalStateException("host says no"); }

    // The calls so far, one a line, and a fresh start.
    public String takeCalls() {
        final String out = String.join("\n", calls);
        calls.clear();
        return out;
    }
}
