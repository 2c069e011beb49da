// One page for every side of the benchmark: "?engine" the editor view, else the bare element.
await import(location.search.includes("engine") ? "./engine" : "./bare");
