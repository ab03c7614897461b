// Builds the precompiled header that every unit test shares.
