/*
 * The whole program's entry point; all the work is in app_main.
 */
#include "app/app_main.h"

int main(int argc, char** argv) { return kv::app_main(argc, argv); }
