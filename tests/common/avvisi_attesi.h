#pragma once

// The suite prints no warning it does not expect.

// Called from each test's init(): any warning of the running test function and row fails it, but
// those the test expects with QTest::ignoreMessage. The lines of the offscreen platform that it
// cannot raise a window, grab the mouse or the keyboard, or pass size hints on are dropped before:
// they tell of the platform the tests run on, not of the program, and come as often as the program
// shows a window.
void soloAvvisiAttesi();
