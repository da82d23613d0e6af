// A stand-in for the shell's injected bridge, installed before the page's
// scripts run. It records every call; tests send events through `emitEvent`.
import type { Page } from 'playwright-core';

export type ChannelAnswer = { kind: 'answer'; value: unknown } | { kind: 'reject'; value: unknown } | { kind: 'never' };

export type BridgeCall = [kind: 'invoke' | 'listen' | 'unlisten', name: string];

declare global {
  interface Window {
    __fakeShell?: { calls: BridgeCall[]; emit(event: string, payload: unknown): void };
  }
}

function install(answer: ChannelAnswer) {
  const calls: BridgeCall[] = [];
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  window.__fakeShell = {
    calls,
    emit(event, payload) {
      for (const handler of handlers.get(event) ?? []) handler(payload);
    },
  };
  window.__VANTEL__ = {
    invoke(command) {
      calls.push(['invoke', command]);
      if (command !== 'get_channel_info') return Promise.reject(`command ${command} not allowed`);
      if (answer.kind === 'never') return new Promise(() => {});
      return answer.kind === 'reject' ? Promise.reject(answer.value) : Promise.resolve(answer.value);
    },
    listen(event, handler) {
      calls.push(['listen', event]);
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return Promise.resolve(() => {
        calls.push(['unlisten', event]);
        set.delete(handler);
      });
    },
  };
}

export async function installFakeBridge(page: Page, answer: ChannelAnswer): Promise<void> {
  await page.addInitScript(install, answer);
}

export async function emitEvent(page: Page, event: string, payload: unknown): Promise<void> {
  await page.evaluate(([e, p]) => window.__fakeShell!.emit(e, p), [event, payload] as const);
}

export async function bridgeCalls(page: Page): Promise<BridgeCall[]> {
  return page.evaluate(() => window.__fakeShell!.calls);
}
