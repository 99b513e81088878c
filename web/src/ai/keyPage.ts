/** The provider's page where a user makes an API key. */
export const API_KEY_PAGE = 'https://console.anthropic.com/settings/keys';
export const API_KEY_PAGE_HOST = new URL(API_KEY_PAGE).host;
