// The translation unit that builds the benchmark programs' shared precompiled header.
