// Keeps the app library non-empty until its first class lands.
int ChirpPuppetAppVersion() { return 1; }
