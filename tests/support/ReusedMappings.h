#pragma once
// The database engine's released memory, kept by every test program for the engine's reuse
// for the whole run (ReusedMappings.cpp). What is kept is asked of plat::db
// (platform/db/EngineMemory.h).
