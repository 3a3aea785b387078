#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The capture tool's environment tests from a private place: a copy of the tool and a
# temporary folder inside a 0700 directory, as in a clone under root's home or a mktemp -d
# folder. Tests that meet permissions must not depend on where the tree lies.
set -euo pipefail
tests=$1
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 0700 "$private"
mkdir "$private/tmp"
TMPDIR="$private/tmp" "$tests" --gtest_filter='CaptureEnvironment*' --gtest_brief=1
