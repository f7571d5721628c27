// The page's side of the engine's worker (engine_worker.js): each call
// posts one message and returns a Promise of its answer, rejected with an
// Error whose message is the engine's own words. Calls are answered in the
// order they are made. Start reading at Engine.call.
export class Engine {
  constructor(url = new URL('./engine_worker.js', import.meta.url)) {
    this.worker = new Worker(url);
    this.pending = new Map();
    this.nextId = 1;
    this.worker.onmessage = (event) => this.answer(event.data);
    this.worker.onerror = (event) => this.failAll(event.message || 'The engine could not start.');
  }

  // Sends op with args; transfer lists buffers handed over whole.
  call(op, args = {}, transfer = []) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, op, args }, transfer);
    });
  }

  answer({ id, ok, result, error }) {
    const waiting = this.pending.get(id);
    if (!waiting) return;
    this.pending.delete(id);
    if (ok) waiting.resolve(result);
    else waiting.reject(new Error(error));
  }

  failAll(message) {
    for (const { reject } of this.pending.values()) reject(new Error(message));
    this.pending.clear();
  }
}
