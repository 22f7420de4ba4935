// lumenwrite: the editor.
#include "LumenwriteApp.h"

int main(int argc, char** argv) { return LumenwriteMain(argc, argv); }
