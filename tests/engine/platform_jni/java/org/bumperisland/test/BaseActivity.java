package org.bumperisland.test;

// What the player class inherits a public static field from.
public class BaseActivity {
    public static HostActivity inherited = new HostActivity();
}
