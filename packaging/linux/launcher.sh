#!/bin/sh
# The command that starts the demo. The program reads its picture, ow.bmp, from its working
# directory, so this starts it in the folder that holds the picture, found from where this
# script lies (through any links to it), wherever the tree was installed or unpacked.
set -e
script=$(readlink -f -- "$0")
prefix=$(dirname -- "$(dirname -- "$script")")
cd -- "$prefix/@LIGHTDEMO_DATA_DIR@"
exec "$prefix/@LIGHTDEMO_PROGRAM_DIR@/lightdemo" "$@"
