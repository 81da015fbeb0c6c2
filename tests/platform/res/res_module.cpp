// A loadable module with resources of its own and no code of interest.
extern "C" int ResModuleMarker() { return 42; }
