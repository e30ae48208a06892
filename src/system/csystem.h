// Base of the game's long-lived objects (models, motions, the movie player):
// its only operation is the virtual destructor.
#pragma once

class CSystem {
public:
    virtual ~CSystem() = default;
};
