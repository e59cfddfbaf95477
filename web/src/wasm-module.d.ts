// The emscripten build's ES module (build-wasm/web/liedtaster.mjs).
declare module '@wasm/liedtaster.mjs' {
  const createModule: (options?: { locateFile?: (path: string) => string }) => Promise<unknown>;
  export default createModule;
}
