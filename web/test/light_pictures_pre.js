// Under node there is no page: the window thread serves the screen's cycles, and nothing paints.
Module.lightdemoWindow = { open() {} };
