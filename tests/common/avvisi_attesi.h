#pragma once

// The suite prints no warning it does not expect.

// Called from each test's init(): any warning of the running test function and row fails it, but
// those the test expects with QTest::ignoreMessage. The lines of the offscreen platform that it
// cannot raise a window, grab the mouse or the keyboard, or pass size hints on are dropped before:
// they tell of the platform the tests run on, not of the program, and come as often as the program
// shows a window.
void soloAvvisiAttesi();

class QProcess;

// For a test that starts the program as a process of its own, before it starts it: each line the
// program writes on its standard error becomes a warning of the test, so that it fails the row as
// the test's own would, but for the same lines of the offscreen platform.
void inoltraAvvisiDelProgramma(QProcess& programma);
