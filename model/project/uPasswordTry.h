#pragma once

// Where a password prompt stands, so that it can say why it asks again: how
// many answers to the prompt were wrong before it (0 at the first prompt)
// and how many prompts remain, this one included.
struct TPasswordTry
{
    int Wrong = 0;
    int Left = 3;
};
