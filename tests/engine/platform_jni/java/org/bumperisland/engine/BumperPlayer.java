package org.bumperisland.engine;

import org.bumperisland.test.HostActivity;

// Stands in for the engine's player class on the phone: it holds the activity the game runs in.
public class BumperPlayer {
    public static HostActivity currentActivity = new HostActivity();
    public static int frameCount = 0;
    public int notStatic;
    public static HostActivity nobody = null;
}
