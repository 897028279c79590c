#pragma once
// Registers every stored object type of the engine with the stream registry,
// so that recovery files, intermediate files and tables can be read back.
// Harmless to call more than once.
void Register_Engine_Types();
