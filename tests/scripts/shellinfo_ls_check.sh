#!/bin/sh
# shellinfo_ls_check.sh <shellinfo> <home> <shell data folder>
# Builds the test tree in <home> afresh and compares what "shellinfo ls" lists of it with ls.expected.
shellinfo=$1 home=$2 data=$3
rm -rf "$home" && sh "$data/make-tree.sh" "$home" || exit 1
HOME="$home" "$shellinfo" ls "$home/tree" | diff -u "$data/ls.expected" -
