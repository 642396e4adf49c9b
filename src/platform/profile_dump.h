// For the implementations of platform_exit: the profiling runtime of an
// instrumented build (scripts/release-build) writes its data at exit, which
// platform_exit skips (it ends the process at once), so platform_exit calls
// write_profile first. The function exists (empty) in every build, so that
// platform_exit looks the same to the profile.
#pragma once

#ifdef OSTRA_PROFILE_GENERATE
extern "C" void __gcov_dump() noexcept;
__attribute__((noipa, no_profile_instrument_function)) static void write_profile() noexcept {
    __gcov_dump();
}
#else
__attribute__((noipa, no_profile_instrument_function)) static void write_profile() noexcept {}
#endif
