#pragma once
// Folders of this build tree, fixed when it is configured. They come from one generated source
// file (build_paths.cpp in the build folder) instead of the compiler's command line, so every
// other file compiles to the same object in any checkout and the compiler cache is shared.
// Included into every file of the project by the compiler (-include).
const char* ChirpSourceContentDir();     // <source>/content
const char* ChirpGeneratedContentDir();  // <build>/bin/content
const char* ChirpFixturesDir();          // <source>/fixtures
#define CHIRP_SOURCE_CONTENT_DIR (ChirpSourceContentDir())
#define CHIRP_GENERATED_CONTENT_DIR (ChirpGeneratedContentDir())
#define CHIRP_FIXTURES_DIR (ChirpFixturesDir())
