// Under node there is no page: a window side without a canvas serves the screen's cycles.
Module.lightdemoWindow = {
  open() {
    const serve = () => {
      if (Module._lightdemo_window_cycle() !== -1) setTimeout(serve, 10);
    };
    setTimeout(serve, 10);
  },
};
