#pragma once

// Whether the test runs under Wine, for the cases that show what Wine cannot (a pointer that
// moves, Windows' fonts, long credential targets): they say so and skip there. False off Windows.
bool sottoWine();
